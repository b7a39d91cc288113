/*
 * Loads and saves the editor's settings through the application profile, and loads the skin: a
 * pattern brush and pictures from the skin folder beside the program. The one global instance
 * finds the program and temporary folders when it is built. LoadProfileAndSkin then fills the
 * fields, and SaveProfile writes part of them back. The button picture is shared through
 * g_skinButtonImage, and SkinFacePixel tiles the face picture for other drawing code.
 */
#include "editor/ui/AppSettings.h"

#include "editor/shell/UITextTable.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/WinApp.h"
#include "platform/codec/QLImageCodec.h"
#include "platform/win/Folders.h"
#include "platform/win/Registry.h"

#include <cstdio>
#include <cstring>

CAppSettings theAppSettings;
// Stays null unless the button picture loads; the button drawing code treats null as no skin.
CQLImage* g_skinButtonImage = nullptr;

namespace {

constexpr UINT kSkinBitmapId = 329;
constexpr int kUserNameMax = 32;

template <size_t N>
void CopyCut(char (&out)[N], const char* text)
{
    // Cuts the text to N-1 bytes and always ends it with a terminator; a null text gives an empty
    // string.
    std::snprintf(out, N, "%s", text ? text : "");
}

template <size_t N>
void ReadString(char (&out)[N], const char* section, const char* key)
{
    CopyCut(out, AfxGetApp()->GetProfileString(section, key, "").GetString());
}

int ReadInt(const char* section, const char* key, int def)
{
    return static_cast<int>(AfxGetApp()->GetProfileInt(section, key, def));
}

// The folder of path with its trailing separator.
void FolderOf(const char* path, char* out, size_t size)
{
    std::snprintf(out, size, "%s", path);
    // Cuts just after the last slash, so /opt/ed/editor becomes /opt/ed/; a path with no slash
    // gives an empty folder.
    if (char* slash = std::strrchr(out, '/'))
        slash[1] = '\0';
    else
        out[0] = '\0';
}

}  // namespace

CPixel SkinFacePixel(int x, int y, CPixel fallback)
{
    UINT w = 0, h = 0;
    theAppSettings.m_faceImage.GetSize(&w, &h);
    // An empty face picture makes the caller's own colour the answer.
    if (w == 0 || h == 0)
        return fallback;
    // The coordinates wrap around, so x 130 on a picture 64 pixels wide reads column 2.
    return theAppSettings.m_faceImage.GetPixel2(static_cast<int>(static_cast<UINT>(x) % w),
                                                static_cast<int>(static_cast<UINT>(y) % h));
}

CAppSettings::CAppSettings()
{
    char module[512] = {};
    ::GetModuleFileName(nullptr, module, sizeof module);
    FolderOf(module, m_programFolder, sizeof m_programFolder);
    ::GetTempPath(sizeof m_tempFolder, m_tempFolder);
}

void CAppSettings::LoadProfileAndSkin()
{
    LoadSkinBrush();
    ReadString(m_userName, "General", "UserName");
    m_runCount = ReadInt("General", "RunTime", 0);
    LoadSkinPictures();
    // Asked only when no name is stored. Cancelling leaves it empty, so the next start asks again.
    if (m_userName[0] == '\0')
        AskUserName();
    m_showTip = ReadInt("Open", "Tip", 1);
    m_userOldStyle = ReadInt("Open", "UserOldStyle", 0);
    m_fitView = ReadInt("General", "FitView", 1);
    m_qlFlag = ReadInt("General", "QLFlag", 1);
    ReadStartWithSystem();
    ReadString(m_customTitle, "Custom", "Tittle");
    ReadString(m_customAbout, "Custom", "AboutDlg");
    m_noForum = ReadInt("Custom", "Noforum", 0);
    m_noNotify = ReadInt("Custom", "NoNotify", 0);
    m_popBlur = ReadInt("General", "PopBlur", 1);
    m_toolText = ReadInt("General", "ToolText", 0);
}

void CAppSettings::SaveProfile()
{
    // Counts one run per save. PopBlur, the Custom values and StartWithSystem are only read, never
    // written here.
    ++m_runCount;
    CWinApp* app = AfxGetApp();
    app->WriteProfileString("General", "UserName", m_userName);
    app->WriteProfileInt("General", "RunTime", m_runCount);
    app->WriteProfileInt("Open", "Tip", m_showTip);
    app->WriteProfileInt("Open", "UserOldStyle", m_userOldStyle);
    app->WriteProfileInt("General", "FitView", m_fitView);
    app->WriteProfileInt("General", "QLFlag", m_qlFlag);
    app->WriteProfileInt("General", "ToolText", m_toolText);
}

// Without the pattern picture the skinned windows still get a background:
// the system face colour.
void CAppSettings::LoadSkinBrush()
{
    // Both are freed first so that a repeated call can load again.
    m_skinBrush.DeleteObject();
    m_skinBitmap.DeleteObject();
    if (m_skinBitmap.LoadBitmap(kSkinBitmapId) && m_skinBrush.CreatePatternBrush(&m_skinBitmap))
        return;
    m_skinBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

// Each picture on its own: one that is missing leaves only itself empty.
void CAppSettings::LoadSkinPictures()
{
    char path[640];
    std::snprintf(path, sizeof path, "%sskin/btnst.bmp", m_programFolder);
    // A zero from LoadFromFile means the picture loaded; only then does the button drawing get a
    // picture.
    if (m_buttonImage.LoadFromFile(path) == 0)
        g_skinButtonImage = &m_buttonImage;
    std::snprintf(path, sizeof path, "%sskin/3dface.bmp", m_programFolder);
    m_faceImage.LoadFromFile(path);
    CQLImageCodec codec;
    const struct {
        const char* name;
        CQLImage* image;
    } pngs[] = {{"slider.png", &m_sliderImage}, {"sliderbar.png", &m_sliderBarImage}, {"checkbox.png", &m_checkImage}};
    for (const auto& png : pngs) {
        std::snprintf(path, sizeof path, "%sskin/%s", m_programFolder, png.name);
        codec.LoadFile(path, png.image);
    }
}

void CAppSettings::AskUserName()
{
    char name[kUserNameMax + 1] = {};
    // The buffer holds 32 characters plus the terminator. If the prompt is cancelled, m_userName
    // keeps its old, empty value.
    if (!PromptForText(name, kUserNameMax, "Input User Name", theUITextTable.GetText(33), TRUE, FALSE))
        return;
    CopyCut(m_userName, name);
    // Kept at once: an editor started before this one closes asks no more.
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString("General", "UserName", m_userName);
}

void CAppSettings::ReadStartWithSystem()
{
    // Stays -1 when the key or the value is missing, or when the value is not a four-byte DWORD.
    m_startWithSystem = -1;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvanta\\Kelvane\\Setting", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueEx(key, "StartWithSystem", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        m_startWithSystem = static_cast<int>(value);
    RegCloseKey(key);
}
