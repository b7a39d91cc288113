/*
 * Hands the thumbnail list's events to its dialog through m_pDialog: an opened item goes to
 * OpenHit, a cell inside the view area pulls its thumbnail before it is drawn, and a right click
 * outside a search opens the hit menu.
 */
#include "album/tools/SearchResultList.h"

#include "album/tools/SearchDlg.h"

namespace shelf {

BEGIN_MESSAGE_MAP(CSearchResultList, CThumbListCtrl)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void CSearchResultList::OpenItem(int index)
{
    if (m_pDialog && index >= 0 && index < GetItemCount())
        m_pDialog->OpenHit(index);
}

void CSearchResultList::DrawThumbnailCell(int index, CDC* dc)
{
    const RECT cell = GetItemRect(index);
    CRect shown;
    // Only cells overlapping the visible area ask for thumbnails, so scrolling brings them in as
    // they appear.
    if (m_pDialog && shown.IntersectRect(&cell, &Geometry().area))
        m_pDialog->TakeHitThumb(index);
    CThumbListCtrl::DrawThumbnailCell(index, dc);
}

void CSearchResultList::OnRButtonDown(UINT, CPoint point)
{
    if (!m_pDialog || m_pDialog->IsSearching())
        return;
    const int hit = HitTest(point.x, point.y);
    if (hit >= 0 && !GetItem(hit).selected)
        SelectItem(0, hit);
    ClientToScreen(&point);
    m_pDialog->ShowHitMenu(point);
}

} // namespace shelf
