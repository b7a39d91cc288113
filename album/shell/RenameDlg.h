// The album's Rename dialog: one edit with the new name under the caller's
// caption.
#pragma once

#include "album/shell/SkinDialog.h"

#include <string>

namespace shelf {

// Why a typed name cannot name a file or folder of its own in the same
// folder (empty, only blanks or dots, or holding '/'); empty when it can.
std::string NameRefusal(const std::string& name);

// OK keeps the dialog open while the name is refused, and says why.
class CRenameDlg : public CSkinDialog {
public:
    static constexpr UINT kTemplate = 149;

    CRenameDlg(const char* caption, const char* name, CWnd* parent = nullptr)
        : CSkinDialog(kTemplate, parent), m_caption(caption), m_name(name)
    {
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    std::string m_caption;
    CString m_name;
};

} // namespace shelf
