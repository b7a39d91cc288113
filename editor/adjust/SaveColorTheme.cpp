/*
 * Asks for a name and saves the given step as a one-step colour theme under it, with a hook that
 * puts any yes/no question to the user in a message box, and shows the file's path when the save
 * fails. The result is 1 whether the prompt is cancelled, the save succeeds or it fails.
 */
#include "editor/adjust/SaveColorTheme.h"

#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/MessageBox.h"

#include <cstring>

namespace {

constexpr int kTextInputCaption = 193;
constexpr int kTextInputPrompt = 194;

} // namespace

int SaveColorTheme(const ColorThemeStep& step)
{
    char typed[256] = {};
    if (!PromptForText(typed, 255, theUITextTable.GetText(kTextInputCaption), theUITextTable.GetText(kTextInputPrompt),
                       TRUE, FALSE))
        return 1;
    ColorTheme theme;
    std::memcpy(theme.name, typed, sizeof theme.name);
    theme.steps.push_back(step);
    ColorTheme::SetProgramFolder(theAppSettings.m_programFolder);
    ColorTheme::SetAskHook([](const char* question) { return AfxMessageBox(question, MB_YESNO) == IDYES; });
    const std::string name = ColorTheme::FileNameFor(typed);
    if (theme.Save(name, true) == ColorTheme::SaveResult::Failed)
        AfxMessageBox(SaveFailureText(ColorTheme::Folder() + name + ".cth").c_str());
    return 1;
}
