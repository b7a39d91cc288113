// The print wizard's page for one print size and number of copies for all
// photos, with a preview of how the size lies on the page and of the first
// page as it will print.
#pragma once

#include "album/shell/SkinPropertyPage.h"
#include "editor/shell/ImagePrinter.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace shelf {

class CPrintPage2 : public CSkinPropertyPage {
public:
    static constexpr UINT kTemplate = 185;
    // From the preview's worker: the photos' pictures are read.
    static constexpr UINT WM_PREVIEW_LOADED = WM_APP + 185;

    CPrintPage2() : CSkinPropertyPage(kTemplate) {}
    ~CPrintPage2() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The chosen print size in inches.
    void SizeInches(float* width, float* height) const;
    // The job list: every photo with the copies of the chosen size.
    void FillJobs();

    std::vector<std::string> m_paths;
    float m_customWidth = 5.0f;
    float m_customHeight = 3.5f;
    UINT m_copies = 1;
    int m_sizeRow = 3;
    CImagePrinter* m_printer = nullptr;
    // The arrangement page's mode, which places the copies on the page.
    const int* m_mode = nullptr;

    // Whether the preview has the photos' pictures to show in the cells.
    bool PreviewReady() const { return m_previewReady; }

protected:
    afx_msg void OnSizeChanged();
    afx_msg void OnEditChanged();
    afx_msg void OnCopiesSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPreviewLoaded(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // One photo of the preview: read small and upright, as it prints.
    struct PreviewPhoto {
        // Holds the upright picture as its photo, so that the cell is cut
        // from it by the print's own rule; empty when the photo cannot be read.
        CImagePrinter upright;
        // The same turned as a cell of the other orientation takes it.
        CQLImage turned;
    };

    void EnableCustomEdits();
    void DrawPreview(CDC* dc);
    void LoadPreviewPhotos();
    void StopLoading();
    // The photos in the cells where the run puts them on its first page.
    void DrawFirstPage(CDC* dc, const CRect& page, double scale, float width, float height);
    void DrawPhoto(CDC* dc, const PreviewPhoto& photo, const RECT& cell, const CRect& shown);

    std::thread m_loader;
    std::atomic<bool> m_stop{false};
    // Filled by the worker, read on the window thread once it has ended.
    std::vector<std::unique_ptr<PreviewPhoto>> m_photos;
    bool m_previewReady = false;
};

} // namespace shelf
