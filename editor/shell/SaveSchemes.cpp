/*
 * Save schemes are JpegSlimSettings records kept as ".tsp" files in the SaveSet folder under the
 * program folder, each scheme named by its file name. Loading scans that folder, skips directories
 * and files that LoadTspFile rejects (listing those in damaged when given), and sorts the result
 * by name without regard to case. Writing and deleting first pass the name through
 * IsSchemeNameAllowed, which keeps the file inside the folder. PromptAndSaveScheme asks for a name
 * and, for an existing scheme, for permission to replace it before writing.
 */
#include "editor/shell/SaveSchemes.h"

#include "editor/shell/UITextTable.h"
#include "editor/ui/AppSettings.h"
#include "editor/ui/FileDialog.h"
#include "editor/ui/PromptForText.h"
#include "platform/afx/MessageBox.h"
#include "platform/win/FileFind.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr int kTextSchemeName = 188;
constexpr int kTextSaveFailed = 189;
constexpr int kTextSaveDone = 231;
constexpr int kMaxNameLength = 255;
constexpr BYTE kPreviewJobMode = 6;

std::string SchemePath(const std::string& folder, const char* name)
{
    return folder + name + ".tsp";
}

} // namespace

std::string SaveSchemeFolder()
{
    return std::string(theAppSettings.m_programFolder) + "SaveSet/";
}

std::vector<SaveScheme> LoadSaveSchemes(const std::string& folder, std::vector<std::string>* damaged)
{
    std::vector<SaveScheme> schemes;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((folder + "*.tsp").c_str(), &data);
    // A missing folder, or one with no schemes, gives an empty list.
    if (find == INVALID_HANDLE_VALUE)
        return schemes;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        SaveScheme scheme;
        if (!LoadTspFile((folder + data.cFileName).c_str(), &scheme.settings)) {
            if (damaged)
                damaged->push_back(folder + data.cFileName);
            continue;
        }
        // Drops the last four characters, the ".tsp" that the search pattern asked for.
        scheme.name.assign(data.cFileName, std::strlen(data.cFileName) - 4);
        schemes.push_back(std::move(scheme));
    } while (FindNextFile(find, &data));
    FindClose(find);
    std::sort(schemes.begin(), schemes.end(),
              [](const SaveScheme& a, const SaveScheme& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    return schemes;
}

bool IsSchemeNameAllowed(const char* name)
{
    // Refuses null, an empty name, any slash and any "..", so a name cannot reach outside the
    // folder.
    return name && *name && !std::strchr(name, '/') && !std::strstr(name, "..");
}

int WriteSaveScheme(const std::string& folder, const char* name, const JpegSlimSettings& settings)
{
    if (!IsSchemeNameAllowed(name))
        return 0;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A scheme names no output file; the save that uses it gives one.
    JpegSlimSettings record = settings;
    // A stored scheme is always marked valid and given the preview job mode, whatever the settings
    // passed in say.
    record.valid = 1;
    record.flags = kPreviewJobMode;
    record.SetPath("");
    return SaveTspFile(SchemePath(folder, name).c_str(), record);
}

int DeleteSaveScheme(const std::string& folder, const char* name)
{
    if (!IsSchemeNameAllowed(name))
        return 0;
    // unlink gives 0 on success; a missing file counts as a failure.
    return ::unlink(SchemePath(folder, name).c_str()) == 0 ? 1 : 0;
}

int PromptAndSaveScheme(const JpegSlimSettings& settings)
{
    char name[kMaxNameLength + 1] = {};
    const char* ask = theUITextTable.GetText(kTextSchemeName);
    // A cancelled prompt writes nothing and shows no message.
    if (!PromptForText(name, kMaxNameLength, ask, ask, TRUE, FALSE))
        return 0;
    // No keeps the scheme there as it is, and the dialog with its values.
    if (IsSchemeNameAllowed(name) && !MayReplaceFile(SchemePath(SaveSchemeFolder(), name)))
        return 0;
    // A disallowed name skips the replace question, fails here and shows the failure text.
    const int saved = WriteSaveScheme(SaveSchemeFolder(), name, settings);
    AfxMessageBox(theUITextTable.GetText(saved ? kTextSaveDone : kTextSaveFailed));
    return saved;
}

int BudgetLessExif(int kb, int exifBytes)
{
    // The arithmetic is done in 64 bits so that kb * 1024 cannot overflow. Example: kb 100 with
    // 5000 metadata bytes gives (102400 - 5000) / 1024 = 95. Metadata of 100 KB or more gives 1,
    // and the result never exceeds kb.
    const long long budget = (static_cast<long long>(kb) * 1024 - exifBytes) / 1024;
    return budget <= 0 ? 1 : static_cast<int>(std::min<long long>(budget, kb));
}
