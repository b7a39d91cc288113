// The question of an import whose photo's name is taken in the folder: keep
// both (the new photo under a free name), replace the one there, or skip
// it; the answer may serve every other taken name of the import.
#pragma once

#include "album/shell/SkinDialog.h"

#include <string>

namespace shelf {

class CImportClashDlg : public CSkinDialog {
public:
    static constexpr UINT kTemplate = 161;
    enum Control : UINT { kText = 1000, kForAll = 1001, kKeepBoth = 1002, kReplace = 1003 };
    enum Answer { kAnswerKeepBoth, kAnswerReplace, kAnswerSkip };

    CImportClashDlg(const std::string& name, const std::string& folder, CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    Answer m_answer = kAnswerSkip; // Esc and the close box skip
    bool m_forAll = false;

private:
    std::string m_text;
};

} // namespace shelf
