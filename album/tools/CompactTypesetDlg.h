// "3R/4R Compact Typeset": the selected photo as a sheet of small copies,
// saved as a JPEG at 300 dpi in a folder. The photo is read, and cell and
// sheet are made, on worker threads.
#pragma once

#include "album/shell/SkinDialog.h"
#include "album/tools/CompactTypeset.h"

#include <functional>
#include <string>
#include <thread>

namespace shelf {

class CCompactTypesetDlg : public CSkinDialog {
public:
    static constexpr UINT kTemplate = 230;
    static constexpr UINT WM_TYPESET_DONE = WM_APP + 230;   // wParam 1 when the sheet was saved
    static constexpr UINT WM_TYPESET_LOADED = WM_APP + 231; // wParam 1 when the photo was read
    // Reads a photo whole; non-zero on success. The codec's LoadFile by default.
    using Decoder = std::function<int(const char* path, CQLImage* image)>;

    CCompactTypesetDlg(const char* photoPath, const char* folder, CWnd* parent = nullptr);
    ~CCompactTypesetDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;

    std::string m_photoPath;
    CString m_folder;
    int m_mode = 2;
    int m_ratio = 1; // 0 "Leave blank", 1 "Crop"
    CQLImage m_photo;
    CQLImage m_cell;
    CQLImage m_turned;
    std::string m_savedPath;
    // Called after a sheet was saved: the album rescans its folder.
    std::function<void()> m_rescan;
    // Set before DoModal; runs on the worker threads.
    Decoder m_decode;

    // The photo is still being read: OK waits for it.
    bool IsLoading() const { return m_loader.joinable(); }

protected:
    afx_msg void OnModeChange();
    afx_msg void OnBrowse();
    afx_msg void OnPaint();
    afx_msg LRESULT OnDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoaded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The cells the preview shows, made from m_small for the mode and ratio.
    void MakePreviewCells();
    // Names the photo and why it can not be read, and closes.
    void TellUnreadable(const std::string& why);

    CQLImage m_small; // the photo made small on the reader's thread
    CQLImage m_previewCell, m_previewTurned;
    std::thread m_loader;
    std::thread m_worker;
};

} // namespace shelf
