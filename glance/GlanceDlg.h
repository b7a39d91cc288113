// The viewer window: the photo view above a bar of seven picture buttons, on
// the viewer's own frame. Shows whatever the loading thread reports current.
#pragma once

#include "glance/GlanceFrameDlg.h"
#include "glance/GlanceView.h"
#include "glance/PhotoFolder.h"

#include <cstdint>
#include <string>

namespace glance {

class CLoadingThread;

inline constexpr UINT kGlanceDlgId = 102;
enum : UINT {
    kPrevId = 8193,
    kNextId,
    kZoomInId,
    kZoomOutId,
    kBestFitId,
    kActualSizeId,
    kEditId,
};

class GlanceDlg : public GlanceFrameDlg {
public:
    // openPath: what the loading thread opens first; profile: QuilloView.ini.
    GlanceDlg(CLoadingThread* loader, std::string openPath, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Opens the shown photo in QuilloEditor through the shell.
    void EditInEditor();
    // Takes a key as the dialog does; true when it was one of its keys.
    bool HandleKey(UINT key);

    GlanceView m_view;
    GlanceButton m_buttons[7];
    PhotoFolder::Photo m_photo; // shared with the loading thread's slot

protected:
    void OnOK() override {}
    void OnCancel() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg LRESULT OnNotify4102(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhotoReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHandOver(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    DECLARE_MESSAGE_MAP()

private:
    void LayOut();
    void UpdateButtonsAndTitle();
    // Hands m_openPath to the loading thread, or refuses it at once.
    void OpenPath();
    // Starts QuilloEditor with the shown photo.
    void HandToEditor();

    CLoadingThread* m_loader;
    std::string m_openPath;
    // The place among the starts of the photo asked for at start; 0 for none.
    std::uint64_t m_ownRequest;
    bool m_openIsFolder = false; // the open path is refused, not loaded
    CQLImage m_bar;
    bool m_hasPhoto = false;
    bool m_editWhenChecked = false; // Enter waits for the changed photo to be shown
};

} // namespace glance
